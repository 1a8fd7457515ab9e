#pragma once

// What the fuzz targets share: a quiet log, and a folder of this process's own for the files that they read.

#include <Dravik/Core/Exception.h>
#include <Dravik/Core/Path.h>

#include <glog/logging.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>

namespace Dravik::Fuzz {

/// Removed at exit. libFuzzer runs each input in the same process, one after another.
inline const std::filesystem::path& WorkFolder()
{
    static const struct Folder
    {
        Folder()
        {
            std::string pattern = std::filesystem::temp_directory_path() / "lumetra-fuzz-XXXXXX";
            if (!mkdtemp(pattern.data()))
                throw std::runtime_error("Cannot create " + pattern);
            Path = pattern;
        }
        ~Folder()
        {
            std::error_code ignored;
            std::filesystem::remove_all(Path, ignored);
        }
        std::filesystem::path Path;
    } folder;
    return folder.Path;
}

inline void Silence(const char* program)
{
    FLAGS_minloglevel = google::GLOG_FATAL;
    google::InitGoogleLogging(program);
}

inline void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> data)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& data)
{
    WriteFile(path, {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()});
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

} // namespace Dravik::Fuzz
