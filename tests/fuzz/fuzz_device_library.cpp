// A device library that answers with the fuzzer's bytes, driving the panel on the test backend
// through a session that the bytes script as well. Every output of a reading entry point is
// filled from the bytes, as far as the caller's count says (texts unterminated, counts out of
// range, floats NaN, status words random); results too. The panel must neither crash nor
// leave a window of its own open, whatever comes.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "app/zq_control_panel_dlg.h"
#include "core/device/ZQ700Comm.h"
#include "core/device/entry_points.h"
#include "fuzz/fuzz_bytes.h"
#include "platform/test/test_platform.h"
#include "res/resource.h"
#include "unit/fake_module_loader.h"
#include "unit/temp_folder.h"

namespace {

using namespace res;

// Set only for one run. Every fuzzed entry point and every scripted step draw from this one
// stream, so the library's answers and the session's steps interleave in call order.
fuzz::Bytes* answers = nullptr;  // the current run's bytes

// Whether the entry point `name` hands data back through its pointers.
bool reads(std::string_view name) {
    // A name shorter than a prefix gives a shorter substring and no match; for example, "Re" does
    // not match "Return".
    for (std::string_view prefix : {"Get", "Return", "Read"})
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}

// Only non-const pointers are written. Const pointers and by-value arguments are inputs and are
// left alone.
template <std::size_t I, typename Args>
void fillArgument(const Args& args) {
    using T = std::tuple_element_t<I, Args>;
    if constexpr (std::is_pointer_v<T> && !std::is_const_v<std::remove_pointer_t<T>>) {
        // A pointer followed by an int is a buffer of that many elements, by the contract.
        std::size_t count = 1;
        if constexpr (I + 1 < std::tuple_size_v<Args>) {
            if constexpr (std::is_same_v<std::tuple_element_t<I + 1, Args>, int>) {
                const int n = std::get<I + 1>(args);
                // Zero or a negative count writes nothing, and a count of 10000 is capped at 4096
                // elements. For example, an int* followed by 3 takes 3 * 4 = 12 bytes.
                count = n > 0 ? static_cast<std::size_t>(std::min(n, 4096)) : 0;
            }
        }
        // A null pointer consumes no bytes. A pointer with no int after it gets one element.
        if (T to = std::get<I>(args)) answers->fill(to, count * sizeof *to);
    }
}

// The primary template is only declared. The specialization splits a function-pointer type into
// its result and parameters, so `call` has the exact signature of the entry point it stands in
// for.
template <typename F, const char* Name>
struct Fuzzed;
template <typename R, typename... A, const char* Name>
struct Fuzzed<R (*)(A...), Name> {
    static R call(A... a) {
        if (reads(Name)) {
            // The arguments are copied into a tuple so `fillArgument` can index them at compile
            // time. The comma fold fills them left to right, consuming bytes in parameter order.
            const std::tuple<A...> args(a...);
            [&]<std::size_t... I>(std::index_sequence<I...>) {
                (fillArgument<I>(args), ...);
            }
            (std::index_sequence_for<A...>{});
        }
        // The result is taken after the outputs. Once the stream is dry, the result is zero.
        return answers->take<R>();
    }
};

// Defines a char array for each entry point, such as `FooName` holding "Foo". `Fuzzed` needs an
// array with linkage because a string literal cannot be a template argument.
#define ZQ700_NAME(name) constexpr char name##Name[] = #name;
ZQ700_ENTRY_POINTS(ZQ700_NAME)
#undef ZQ700_NAME

const std::string& scratchFolder() {
    // This is a function-local static, so it is created once per process and reused by every run.
    static const testing_support::TempFolder folder("zq-fuzz");
    return folder.path();
}

void emptyScratchFolder() {
    // The error_code overloads keep a failed listing or removal from throwing.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), ignored))
        std::filesystem::remove_all(entry.path(), ignored);
}

// One step of the operator's session, chosen by the bytes.
void step(fuzz::Bytes& in, platform::test::TestPlatform& platform, platform::test::TestWindow& w) {
    // The head byte is read even for actions that ignore it, so each step consumes at least two
    // bytes.
    const int head = in.byte() % kHeads;
    switch (in.byte() % 19) {
        case 0:
            // The index ranges from -1 to 15.
            w.selectCombo(IDC_UNIT_LIST, in.byte() % 17 - 1);
            break;
        case 1:
            w.click(IDC_CONNECT);
            break;
        case 2:
        case 3:
            // Advances by 100 to 800, in steps of 100.
            platform.advance(100ull * (1 + in.byte() % 8));
            break;
        case 4:
            w.click(IDC_ON_OFF_1 + head);
            break;
        case 5:
            w.type(IDC_LEVEL_1 + head, in.text());
            w.moveFocus(IDC_CONNECT);
            break;
        case 6:
            w.type(IDC_EXPOSURE_1 + head, in.text());
            w.moveFocus(IDC_CONNECT);
            break;
        case 7:
            // The position ranges from -10 to 245.
            w.dragTrackbar(IDC_SLIDER_1 + head, in.byte() - 10);
            break;
        case 8:
            w.click(in.byte() % 2 ? IDC_COUNT_UP : IDC_COUNT_DOWN);
            break;
        case 9:
            w.click(IDC_CAL_MODE_1 + head);
            break;
        case 10:
            w.click(IDC_CAL_CLEAR_1 + head);
            w.click(IDC_CLEAR_ALARMS);
            break;
        case 11:
            // The answer is queued before the click, because the box is asked for during the
            // click.
            platform.answerNextBox(platform::IDYES);
            w.click(IDC_LOG_SYSTEM + in.byte() % 3);
            break;
        case 12:
            platform.answerNextFolder(scratchFolder());
            w.click(IDC_SAVE_FILE);
            break;
        case 13:
            w.click(IDC_OPEN_FILE);
            break;
        case 14: {
            const int edits = in.byte() % 4;
            std::vector<std::tuple<int, int, std::string>> cells;
            for (int i = 0; i < edits; ++i)
                cells.emplace_back(in.byte() % 34 - 1, in.byte() % 8, in.text());
            const bool ok = in.byte() % 2;
            // Captures by value because the lambda runs later, inside the click on `IDC_RAMPLINE`.
            platform.answerNextDialog([cells, ok](platform::test::TestWindow& editor) {
                for (const auto& [row, column, text] : cells)
                    editor.editCell(IDC_RAMPLINE_GRID, row, column, text);
                editor.click(ok ? platform::IDOK : platform::IDCANCEL);
            });
            w.click(IDC_RAMPLINE);
            break;
        }
        case 15:
            w.click(IDC_HEAD_1 + head);
            break;
        case 16: {
            const std::string delay = in.text();
            const int logic = in.byte() % 4 - 1;
            const int ticks = in.byte() % 24;
            const bool ok = in.byte() % 2;
            platform.answerNextDialog(
                [&, delay, logic, ticks, ok](platform::test::TestWindow& settings) {
                    platform.advance(100ull * ticks);
                    settings.pickComboItem(IDC_PLC_LOGIC, logic);
                    settings.type(IDC_PLC_DELAY, delay);
                    settings.click(IDC_SET_SYSTEM_TIME);
                    settings.click(ok ? platform::IDOK : platform::IDCANCEL);
                });
            w.click(IDC_SETTINGS);
            break;
        }
        case 17:
            platform.answerNextBox(platform::IDYES);
            w.click(IDC_SAVE_SETTINGS);
            break;
        case 18:
            // Answers are used in the order they are asked for: the first box gets No, the second
            // gets Yes, and then the save-file path is given.
            platform.answerNextBox(platform::IDNO);
            platform.answerNextBox(platform::IDYES);
            platform.answerNextSaveFile(scratchFolder() + "/Unit1");
            w.click(IDC_SAVE_SETTINGS);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    answers = &in;
    testing_support::FakeModuleLoader loader;
#define ZQ700_FUZZED(name) \
    loader.exports[#name] = reinterpret_cast<void*>(&Fuzzed<decltype(&::name), name##Name>::call);
    ZQ700_ENTRY_POINTS(ZQ700_FUZZED)
#undef ZQ700_FUZZED
    {
        platform::test::TestPlatform platform(loader);
        platform.setTempFolder(scratchFolder());
        app::CZQControlPanelDlg panel(platform);
        platform.create(panel);
        platform::test::TestWindow* w = platform.windowOf(panel);
        // A run takes at most 64 steps, and ends early when the bytes run dry or the panel has no
        // window.
        for (int steps = 0; w && !in.empty() && steps < 64; ++steps) step(in, platform, *w);
        // Aborting reports the input as a failure: a dialog from one of these templates is still
        // open, or the busy depth is not back at zero.
        if (platform.windowOfTemplate(129) || platform.windowOfTemplate(IDD_RAMPLINE) ||
            platform.windowOfTemplate(IDD_SETTINGS) || platform.busyDepth() != 0)
            std::abort();
        platform.destroy(panel);
    }
    answers = nullptr;
    // Emptying the folder keeps files saved in one run from being seen by the next.
    emptyScratchFolder();
    return 0;
}
