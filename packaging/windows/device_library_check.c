/* A custom action of the installer, run once the costs are final: where the simulated units
 * are asked for and a ZQ700Comm.dll that is not theirs (a maker's, put there by the IT
 * department) already lies in the program's folder, the installation is refused with a
 * message that names the file, so that the maker's library is never replaced, nor removed
 * later with the simulated units. Without them, the maker's file is no business of the
 * package at all. */
/* clang-format off */
#include <windows.h>
#include <msi.h>
#include <msiquery.h>
/* clang-format on */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#define PATH_CHARS 32768

/* True when the file's version resource names this project as its maker: the simulated
 * units' own DLL, left by an earlier version of this package. */
static BOOL isSimulatedUnits(const WCHAR* path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    BOOL ours = FALSE;
    void* info = size ? malloc(size) : NULL;
    if (info && GetFileVersionInfoW(path, 0, size, info)) {
        WCHAR* company = NULL;
        UINT length = 0;
        ours = VerQueryValueW(info, L"\\StringFileInfo\\040904B0\\CompanyName", (void**)&company,
                              &length) &&
               company && wcscmp(company, L"ZQ Control Panel developers") == 0;
    }
    free(info);
    return ours;
}

static void say(MSIHANDLE install, INSTALLMESSAGE kind, const WCHAR* text) {
    MSIHANDLE record = MsiCreateRecord(1);
    if (!record) return;
    MsiRecordSetStringW(record, 0, text);
    MsiProcessMessage(install, kind, record);
    MsiCloseHandle(record);
}

__declspec(dllexport) UINT __stdcall RefuseSimulatedUnitsOverMakersLibrary(MSIHANDLE install) {
    WCHAR* path = calloc(PATH_CHARS, sizeof(WCHAR));
    WCHAR* line = calloc(PATH_CHARS + 160, sizeof(WCHAR));
    DWORD length = PATH_CHARS - 32;
    INSTALLSTATE installed = INSTALLSTATE_UNKNOWN, requested = INSTALLSTATE_UNKNOWN;
    UINT result = ERROR_SUCCESS;
    if (path && line &&
        MsiGetFeatureStateW(install, L"SimulatedUnits", &installed, &requested) == ERROR_SUCCESS &&
        requested == INSTALLSTATE_LOCAL &&
        MsiGetTargetPathW(install, L"INSTALLDIR", path, &length) == ERROR_SUCCESS && path[0]) {
        if (path[wcslen(path) - 1] != L'\\') wcscat(path, L"\\");
        wcscat(path, L"ZQ700Comm.dll");
        const DWORD attributes = GetFileAttributesW(path);
        wcscpy(line, L"ZQ Control Panel: the simulated units are asked for; ");
        wcscat(line, path);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            wcscat(line, L": none yet");
        } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && isSimulatedUnits(path)) {
            wcscat(line, L": the simulated units' own");
        } else {
            wcscpy(line, path);
            wcscat(line,
                   L" is not the simulated units' library. The simulated units are not "
                   L"installed over it: install without them, or remove that file first.");
            say(install, INSTALLMESSAGE_ERROR | MB_OK | MB_ICONERROR, line);
            result = ERROR_INSTALL_FAILURE;
        }
        if (result == ERROR_SUCCESS) say(install, INSTALLMESSAGE_INFO, line);
    }
    free(path);
    free(line);
    return result;
}

/* A maker's ZQ700Comm.dll copied over the simulated units' own (on a training PC) is the
 * IT department's file: when the simulated units are removed (an uninstall, or a change of
 * features), it is moved aside before the installer removes the component's files and put
 * back after, byte for byte; a rollback puts it back too. The immediate action plans it and
 * hands the path to the three deferred ones in their CustomActionData. */
static const WCHAR* const kKeepSuffix = L".zqkeep";

__declspec(dllexport) UINT __stdcall PlanMakersLibraryKept(MSIHANDLE install) {
    WCHAR* path = calloc(PATH_CHARS, sizeof(WCHAR));
    DWORD length = PATH_CHARS - 32;
    INSTALLSTATE installed = INSTALLSTATE_UNKNOWN, action = INSTALLSTATE_UNKNOWN;
    if (path &&
        MsiGetComponentStateW(install, L"SimulatedLibrary", &installed, &action) ==
            ERROR_SUCCESS &&
        installed == INSTALLSTATE_LOCAL && action == INSTALLSTATE_ABSENT &&
        MsiGetTargetPathW(install, L"INSTALLDIR", path, &length) == ERROR_SUCCESS && path[0]) {
        if (path[wcslen(path) - 1] != L'\\') wcscat(path, L"\\");
        wcscat(path, L"ZQ700Comm.dll");
        const DWORD attributes = GetFileAttributesW(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !isSimulatedUnits(path)) {
            MsiSetPropertyW(install, L"MoveMakersLibraryAside", path);
            MsiSetPropertyW(install, L"PutMakersLibraryBack", path);
            MsiSetPropertyW(install, L"UndoMakersLibraryAside", path);
            say(install, INSTALLMESSAGE_INFO,
                L"ZQ Control Panel: the ZQ700Comm.dll in the program's folder is not the "
                L"simulated units' own: it stays");
        }
    }
    free(path);
    return ERROR_SUCCESS;
}

/* Moves the file named in CustomActionData (`back` false) to its keeping name, or back. */
static UINT moveKept(MSIHANDLE install, BOOL back) {
    WCHAR* path = calloc(PATH_CHARS, sizeof(WCHAR));
    WCHAR* kept = calloc(PATH_CHARS + 16, sizeof(WCHAR));
    DWORD length = PATH_CHARS - 16;
    UINT result = ERROR_SUCCESS;
    if (path && kept &&
        MsiGetPropertyW(install, L"CustomActionData", path, &length) == ERROR_SUCCESS && path[0]) {
        wcscpy(kept, path);
        wcscat(kept, kKeepSuffix);
        const WCHAR* from = back ? kept : path;
        const WCHAR* to = back ? path : kept;
        if (GetFileAttributesW(from) != INVALID_FILE_ATTRIBUTES &&
            !MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            result = back ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
    }
    free(path);
    free(kept);
    return result;
}

__declspec(dllexport) UINT __stdcall MoveMakersLibraryAside(MSIHANDLE install) {
    return moveKept(install, FALSE);
}

__declspec(dllexport) UINT __stdcall PutMakersLibraryBack(MSIHANDLE install) {
    return moveKept(install, TRUE);
}
