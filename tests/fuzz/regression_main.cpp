// The plain build of a fuzz target: runs it once over every file of the folders it is given
// (its saved corpus), so that what a fuzzer once found stays found without clang.

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        DIR* dir = ::opendir(argv[i]);
        if (!dir) {
            std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
            return 1;
        }
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(std::string(argv[i]) + "/" + e->d_name, std::ios::binary);
            const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++files;
        }
        ::closedir(dir);
    }
    std::printf("%d inputs run\n", files);
    return files > 0 ? 0 : 1;
}
