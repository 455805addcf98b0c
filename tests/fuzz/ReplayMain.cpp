// Runs a fuzz target over saved inputs, the way CTest replays the checked-in corpus: each argument is
// a file or a folder whose files are read in name order, and each file is one input.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzKit.h"

namespace {

std::vector<std::string> InputFiles(const std::string& APath) {
    std::vector<std::string> files;
    if (std::filesystem::is_directory(APath)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(APath))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
    } else {
        files.push_back(APath);
    }
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::string& file : InputFiles(argv[i])) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", file.c_str());
                return 1;
            }
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::printf("%s\n", file.c_str());
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    }
    varnok::fuzz::Finish();
    std::printf("%zu inputs replayed\n", count);
    return count > 0 ? 0 : 1;
}
