/*
 * Gives a test a unique temporary folder, removed recursively on destruction, and helpers to
 * write, read and check files in it.
 */
#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace lumatrove::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "lumatrove-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700, so Path gets
        // the unique name.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        Path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing; a folder that cannot be
        // removed stays.
        std::filesystem::remove_all(Path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return Path / name; }
    const std::filesystem::path& path() const { return Path; }

private:
    std::filesystem::path Path;
};

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline unsigned FileMode(const std::filesystem::path& file) {
    // Keeps the nine rwx bits only, so setuid, setgid and sticky bits never show; a 0644 file
    // gives 0644.
    return static_cast<unsigned>(std::filesystem::status(file).permissions()) & 0777u;
}

} // namespace lumatrove::test
