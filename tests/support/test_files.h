// Test support: scratch folders and the small files tests write into them (24-bit BMP
// pictures and 16-bit PCM WAVE sounds, made byte by byte). No test framework here.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

// A new empty folder under the system's temp folder, named after tag.
inline std::string MakeScratchFolder(const char* tag = "test") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("pomurikone-" + std::string(tag) + "-XXXXXX"))
            .string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

inline void RemoveFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// Writes bytes to path, creating its folders.
inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::path file(path);
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << bytes;
}

inline void AppendLittleEndian(std::string& s, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A 24-bit BMP; colourAt gives 0xRRGGBB for each pixel.
inline std::string BmpBytes(int width, int height,
                            const std::function<uint32_t(int x, int y)>& colourAt) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = static_cast<uint32_t>(rowBytes * height);
    std::string s = "BM";
    AppendLittleEndian(s, 54 + imageBytes, 4);
    AppendLittleEndian(s, 0, 4);
    AppendLittleEndian(s, 54, 4);
    AppendLittleEndian(s, 40, 4);
    AppendLittleEndian(s, static_cast<uint32_t>(width), 4);
    AppendLittleEndian(s, static_cast<uint32_t>(height), 4);
    AppendLittleEndian(s, 1, 2);
    AppendLittleEndian(s, 24, 2);
    AppendLittleEndian(s, 0, 4);
    AppendLittleEndian(s, imageBytes, 4);
    AppendLittleEndian(s, 2835, 4);
    AppendLittleEndian(s, 2835, 4);
    AppendLittleEndian(s, 0, 4);
    AppendLittleEndian(s, 0, 4);
    for (int y = height - 1; y >= 0; --y) {  // bottom row first
        for (int x = 0; x < width; ++x) AppendLittleEndian(s, colourAt(x, y), 3);
        s.append(static_cast<size_t>(rowBytes - width * 3), '\0');
    }
    return s;
}

// A mono 16-bit PCM WAVE of a quiet square wave, samples long.
inline std::string WaveBytes(int samples = 2205, int rate = 22050) {
    std::string s = "RIFF";
    AppendLittleEndian(s, 36 + static_cast<uint32_t>(samples) * 2, 4);
    s += "WAVEfmt ";
    AppendLittleEndian(s, 16, 4);
    AppendLittleEndian(s, 1, 2);  // PCM
    AppendLittleEndian(s, 1, 2);  // mono
    AppendLittleEndian(s, static_cast<uint32_t>(rate), 4);
    AppendLittleEndian(s, static_cast<uint32_t>(rate) * 2, 4);
    AppendLittleEndian(s, 2, 2);
    AppendLittleEndian(s, 16, 2);
    s += "data";
    AppendLittleEndian(s, static_cast<uint32_t>(samples) * 2, 4);
    for (int i = 0; i < samples; ++i) AppendLittleEndian(s, (i / 40) % 2 ? 0x0800 : 0xF800, 2);
    return s;
}

// A scratch folder that is removed with the object; relative game paths can be pointed at it.
class ScratchFolder {
   public:
    ScratchFolder() : path_(MakeScratchFolder()) {}
    ~ScratchFolder() { RemoveFolder(path_.string()); }
    const std::filesystem::path& path() const { return path_; }

    // Writes a file below the folder, creating its sub-folders.
    void Write(const std::string& relative, const std::string& bytes) const {
        WriteFileBytes((path_ / relative).string(), bytes);
    }

   private:
    std::filesystem::path path_;
};
