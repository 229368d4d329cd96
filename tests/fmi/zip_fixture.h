// A small zip writer for the tests: entries stored or deflated (raw deflate
// of zlib), under any name, with an optional Unix file mode, so that tests
// can make sound archives as well as archives that a reader must refuse.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace ziptest {

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = true;
    uint32_t unixMode = 0100644;   // a regular file; 0120777 a link, 040755 a folder
};

inline void Put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline std::string RawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The bytes of a zip archive holding the entries, in order.
inline std::string MakeZip(const std::vector<ZipEntry>& entries) {
    std::string out, directory;
    for (const ZipEntry& e : entries) {
        const std::string packed = e.deflate ? RawDeflate(e.data) : e.data;
        const uint32_t crc = static_cast<uint32_t>(
            crc32(0L, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const uint32_t offset = static_cast<uint32_t>(out.size());
        auto common = [&](std::string& h) {   // version needed .. extra length
            Put16(h, 20);
            Put16(h, 0);   // flags
            Put16(h, e.deflate ? 8 : 0);
            Put16(h, 0);   // time
            Put16(h, 0x5821);   // date: 2024-01-01
            Put32(h, crc);
            Put32(h, static_cast<uint32_t>(packed.size()));
            Put32(h, static_cast<uint32_t>(e.data.size()));
            Put16(h, static_cast<unsigned>(e.name.size()));
            Put16(h, 0);
        };
        Put32(out, 0x04034b50);
        common(out);
        out += e.name;
        out += packed;
        Put32(directory, 0x02014b50);
        Put16(directory, 3u << 8 | 20);   // made on Unix
        common(directory);
        Put16(directory, 0);   // comment length
        Put16(directory, 0);   // disk
        Put16(directory, 0);   // internal attributes
        Put32(directory, e.unixMode << 16);
        Put32(directory, offset);
        directory += e.name;
    }
    const uint32_t start = static_cast<uint32_t>(out.size());
    out += directory;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<unsigned>(entries.size()));
    Put16(out, static_cast<unsigned>(entries.size()));
    Put32(out, static_cast<uint32_t>(directory.size()));
    Put32(out, start);
    Put16(out, 0);   // comment length
    return out;
}

inline bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace ziptest
