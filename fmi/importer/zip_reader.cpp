// The zip reader: the central directory at the end of the archive lists the
// entries with their sizes and checksums (also for entries written with a
// trailing data descriptor), each entry's data follows its local header.
#include "fmi/importer/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace zelimport {

namespace {

namespace fs = std::filesystem;

// Little-endian signatures that open a local header, a central directory header and the
// end-of-central-directory record.
constexpr uint32_t kLocalHeader = 0x04034b50;        // "PK\3\4"
constexpr uint32_t kCentralHeader = 0x02014b50;      // "PK\1\2"
constexpr uint32_t kEndOfDirectory = 0x06054b50;     // "PK\5\6"
// Sizes of the fixed parts of the three records; a name, an extra field and a comment of variable
// length follow them.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;
// 64 KiB, the size of every read and inflate buffer.
constexpr size_t kChunk = 1 << 16;

// Builds a little-endian value byte by byte, so the host's byte order and alignment do not matter;
// the bytes 50 4B 03 04 give 0x04034b50.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// One central-directory entry: packed is the compressed size, size the unpacked one and
// localHeader the offset of its local header, all read from 32-bit fields.
struct Entry {
    std::string name;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t packed = 0, size = 0;
    uint64_t localHeader = 0;
    bool folder = false;
};

// Why an entry's name would leave the target folder, empty when it is sound.
// Names use '/' only; a backslash, a drive letter or any ':' (a data stream
// on Windows) would be read differently on another system, so the archive
// unpacks the same everywhere or not at all.
std::string BadName(const std::string& name) {
    if (name.empty()) return "has no name";
    if (name.find('\0') != std::string::npos) return "has a name with a zero byte";
    if (name.find('\\') != std::string::npos) return "has a backslash in its name";
    if (name.find(':') != std::string::npos) return "has a drive letter or ':' in its name";
    // A leading '/' makes the name absolute; empty parts, as in "a//b" or after a folder's
    // trailing '/', are let through below.
    if (name[0] == '/') return "points outside the archive's folder";
    // Windows drops the dots and blanks at the end of a name part, so that
    // ".. " or "..." there would be read as "..".
    size_t start = 0;
    // Walks the '/'-separated parts: "x/../y" is refused at its second part, while "x/./y" passes.
    while (start < name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") return "points outside the archive's folder";
        // "...", ".. " and "b. " all end in a dot or blank and are refused here, though none
        // equals "..".
        if (part != "." && !part.empty() && (part.back() == '.' || part.back() == ' '))
            return "has a name part ending in a dot or blank";
        // After the last part end equals the name's length, so start passes it and the loop stops.
        start = end + 1;
    }
    return "";
}

// Reads the archive through one stream: Unpack measures the file, ReadDirectory collects and
// checks every entry, and only then does Extract write them, so a bad name, method or type
// anywhere stops the unpacking before any file is written.
class Reader {
public:
    // why may be null; Fail then only returns false.
    Reader(const std::string& path, std::string* why) : path_(path), why_(why) {}

    bool Unpack(const std::string& dir) {
        in_.open(path_, std::ios::binary);
        // These messages begin with " is ..." and are joined to the path without ": ".
        if (!in_) return Fail(" is not a readable zip archive: it cannot be opened", false);
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        if (end < 0) return Fail(" is not a readable zip archive: it cannot be read", false);
        // fileSize_ bounds every ReadAt.
        fileSize_ = static_cast<uint64_t>(end);
        std::vector<Entry> entries;
        if (!ReadDirectory(&entries)) return false;
        for (const Entry& e : entries)
            if (!Extract(e, fs::path(dir) / fs::path(e.name))) return false;
        return true;
    }

private:
    std::string path_;
    std::string* why_;
    std::ifstream in_;
    uint64_t fileSize_ = 0;
    uint64_t directoryStart_ = 0;   // the data of every entry lies before it

    // Puts the archive's path in front, as in "unit.fmu: the central directory is damaged".
    bool Fail(const std::string& what, bool separate = true) {
        if (why_) *why_ = path_ + (separate ? ": " : "") + what;
        return false;
    }

    bool ReadAt(uint64_t offset, unsigned char* buffer, size_t n) {
        // Compares n with the room left instead of offset + n with the size, so a huge offset or n
        // cannot wrap around; a read past the end fails without touching the stream.
        if (offset > fileSize_ || n > fileSize_ - offset) return false;
        // Clears the end-of-file or failure state of an earlier read, which would otherwise make
        // seekg and read do nothing.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(n));
        return static_cast<size_t>(in_.gcount()) == n;
    }

    // The end-of-central-directory record: the last 22 bytes, or earlier by
    // the length of an archive comment of at most 64 KiB.
    bool ReadDirectory(std::vector<Entry>* entries) {
        // At most the record plus the longest comment is read from the end; for a 1000-byte file
        // that is the whole file.
        const size_t tail = static_cast<size_t>(std::min<uint64_t>(fileSize_, kEndSize + 0xFFFF));
        std::vector<unsigned char> buf(tail);
        if (tail < kEndSize || !ReadAt(fileSize_ - tail, buf.data(), tail))
            return Fail(" is not a readable zip archive: it is too short", false);
        // at starts one past the last place a record can begin; the post-decrement test makes tail
        // - 22 the first position looked at, and the scan runs back to 0.
        size_t at = tail - kEndSize + 1;
        const unsigned char* eocd = nullptr;
        while (at-- > 0) {
            // A candidate counts only when its comment length ends exactly at the file's end, so
            // signature bytes inside a comment are passed over; in a 1000-byte archive with a
            // 10-byte comment the record sits at 968, since 968 + 22 + 10 = 1000.
            if (U32(&buf[at]) == kEndOfDirectory && at + kEndSize + U16(&buf[at + 20]) == tail) {
                eocd = &buf[at];
                break;
            }
        }
        if (!eocd) return Fail(" is not a readable zip archive: no end of its central directory (truncated?)", false);
        // The record's offset in the file, the upper bound of the central directory.
        const uint64_t eocdOffset = fileSize_ - tail + at;
        const uint16_t disk = U16(eocd + 4), directoryDisk = U16(eocd + 6);
        const uint16_t onDisk = U16(eocd + 8), count = U16(eocd + 10);
        const uint32_t size = U32(eocd + 12), offset = U32(eocd + 16);
        // All-ones values mark fields whose real values sit in zip64 records, which are not read.
        if (count == 0xFFFF || size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu)
            return Fail("zip64 archives are not supported");
        // The record of a single-part archive lies on disk 0 and lists every entry on that disk.
        if (disk != 0 || directoryDisk != 0 || onDisk != count) return Fail("archives in several parts are not supported");
        // Summed in 64 bits so two large 32-bit values cannot wrap.
        if (static_cast<uint64_t>(offset) + size > eocdOffset)
            return Fail("the central directory lies beyond the archive's end (truncated or damaged)");
        directoryStart_ = offset;
        std::vector<unsigned char> dir(size);
        if (!ReadAt(offset, dir.data(), size)) return Fail("cannot read the central directory");
        size_t p = 0;
        // p never passes size, so size - p cannot wrap; each header must start with its signature.
        for (unsigned k = 0; k < count; ++k) {
            if (size - p < kCentralHeaderSize || U32(&dir[p]) != kCentralHeader)
                return Fail("the central directory is damaged");
            const unsigned char* h = &dir[p];
            const size_t nameLength = U16(h + 28), extraLength = U16(h + 30), commentLength = U16(h + 32);
            // The name, extra field and comment must also fit in what is left of the directory.
            if (size - p - kCentralHeaderSize < nameLength + extraLength + commentLength)
                return Fail("the central directory is damaged");
            Entry e;
            e.name.assign(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLength);
            const uint16_t flags = U16(h + 8);
            e.method = U16(h + 10);
            e.crc = U32(h + 16);
            e.packed = U32(h + 20);
            e.size = U32(h + 24);
            e.localHeader = U32(h + 42);
            // Moves past the whole header before the checks below, which may still refuse the
            // entry.
            p += kCentralHeaderSize + nameLength + extraLength + commentLength;
            const std::string bad = BadName(e.name);
            if (!bad.empty()) return Fail("the entry " + e.name + " " + bad);
            if (e.packed == 0xFFFFFFFFu || e.size == 0xFFFFFFFFu || e.localHeader == 0xFFFFFFFFu)
                return Fail("the entry " + e.name + " has zip64 sizes, which are not supported");
            if (flags & 1) return Fail("the entry " + e.name + " is encrypted");
            // The file type of entries made on Unix (regular, folder or link).
            const unsigned madeOn = U16(h + 4) >> 8;
            // For entries made on Unix (host 3) the high half of the external attributes holds the
            // file mode; masking with 0170000 keeps its type, so a link (0120000) or device is
            // refused, while 0 (no type) passes.
            const uint32_t type = (U32(h + 38) >> 16) & 0170000;
            if (madeOn == 3 && type != 0 && type != 0100000 && type != 0040000)
                return Fail("the entry " + e.name + " is not a file or folder");
            // BadName has refused empty names, so back() is defined; a trailing '/' marks a folder
            // in archives from any system.
            e.folder = e.name.back() == '/' || (madeOn == 3 && type == 0040000);
            // Folders carry no data, so their method is not looked at.
            if (!e.folder && e.method != 0 && e.method != 8)
                return Fail("the entry " + e.name + " uses the compression method " + std::to_string(e.method) +
                            " (only stored and deflated entries are read)");
            entries->push_back(std::move(e));
        }
        return true;
    }

    bool Extract(const Entry& e, const fs::path& target) {
        std::error_code ec;
        // Folders are only created; create_directories also succeeds when the folder exists.
        if (e.folder) {
            fs::create_directories(target, ec);
            if (ec) return Fail("cannot create " + e.name + ": " + ec.message());
            return true;
        }
        unsigned char local[kLocalHeaderSize];
        if (!ReadAt(e.localHeader, local, sizeof local) || U32(local) != kLocalHeader)
            return Fail("the local header of " + e.name + " is missing or damaged");
        // The data starts after the local header's own name and extra field, whose lengths may
        // differ from those in the central directory.
        const uint64_t data = e.localHeader + kLocalHeaderSize + U16(local + 26) + U16(local + 28);
        // Written as a subtraction so the sum cannot wrap; data reaching into the central
        // directory means the sizes are wrong.
        if (data > directoryStart_ || e.packed > directoryStart_ - data)
            return Fail("the data of " + e.name + " runs into the central directory (truncated or damaged)");
        // A stored entry is copied byte for byte, so its two sizes must be equal.
        if (e.method == 0 && e.packed != e.size) return Fail("the stored entry " + e.name + " has two sizes");
        // Parents are made here too, since an archive need not list a folder before its files; the
        // error of this call is reported with the open below.
        if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (ec || !out) return Fail("cannot write " + e.name);
        in_.clear();
        // Positioned once; Copy and Inflate then read on from here through ReadChunk.
        in_.seekg(static_cast<std::streamoff>(data));
        const bool ok = e.method == 0 ? Copy(e, out) : Inflate(e, out);
        if (!ok) return false;
        // close flushes the file, and a failed flush shows only in the stream's state afterwards.
        out.close();
        if (!out) return Fail("cannot write " + e.name);
        return true;
    }

    // Reads up to n bytes of the entry's data at the stream's position.
    size_t ReadChunk(std::vector<unsigned char>& buffer, uint64_t left) {
        // Takes the smaller of what is left of the entry and the buffer; gcount is less at the
        // file's end.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        in_.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(n));
        return static_cast<size_t>(in_.gcount());
    }

    bool Finish(const Entry& e, uint64_t written, uLong crc) {
        // Both the unpacked size and the CRC-32 of the bytes written must match the central
        // directory.
        if (written != e.size) return Fail("the entry " + e.name + " is damaged (its size differs)");
        if (crc != e.crc) return Fail("the entry " + e.name + " is damaged (its checksum differs)");
        return true;
    }

    bool Copy(const Entry& e, std::ofstream& out) {
        std::vector<unsigned char> buffer(kChunk);
        uLong crc = crc32(0L, Z_NULL, 0);
        uint64_t left = e.packed;
        while (left > 0) {
            const size_t n = ReadChunk(buffer, left);
            // A read of nothing means the file ended before the entry's data did; the loop would
            // not end otherwise.
            if (n == 0) return Fail("cannot read " + e.name);
            crc = crc32(crc, buffer.data(), static_cast<uInt>(n));
            out.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(n));
            if (!out) return Fail("cannot write " + e.name);
            left -= n;
        }
        return Finish(e, e.packed, crc);
    }

    bool Inflate(const Entry& e, std::ofstream& out) {
        z_stream z{};
        // Negative window bits select raw deflate, without the zlib header and trailer, as zip
        // stores the data.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Fail("cannot start inflating " + e.name);
        // Frees zlib's state on every return from here on, failures included.
        struct End {
            z_stream* z;
            ~End() { inflateEnd(z); }
        } end{&z};
        std::vector<unsigned char> input(kChunk), output(kChunk);
        uLong crc = crc32(0L, Z_NULL, 0);
        uint64_t left = e.packed, written = 0;
        int r = Z_OK;
        while (r != Z_STREAM_END) {
            // Input is refilled only after zlib has taken all of it; with nothing left to read
            // before the stream's end, the data is cut short.
            if (z.avail_in == 0) {
                const size_t n = left > 0 ? ReadChunk(input, left) : 0;
                if (n == 0) return Fail("the entry " + e.name + " is damaged (its compressed data ends early)");
                left -= n;
                z.next_in = input.data();
                z.avail_in = static_cast<uInt>(n);
            }
            z.next_out = output.data();
            z.avail_out = static_cast<uInt>(output.size());
            r = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress with these buffers; the next pass refills the
            // input or fails above.
            if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR)
                return Fail("the entry " + e.name + " is damaged (" + (z.msg ? z.msg : "inflate failed") + ")");
            const size_t produced = output.size() - z.avail_out;
            written += produced;
            // Checked after every chunk, so a stream longer than the recorded size stops as soon
            // as it passes it.
            if (written > e.size) return Fail("the entry " + e.name + " is damaged (its size differs)");
            crc = crc32(crc, output.data(), static_cast<uInt>(produced));
            out.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(produced));
            if (!out) return Fail("cannot write " + e.name);
        }
        return Finish(e, written, crc);
    }
};

}  // namespace

bool UnpackArchive(const std::string& archive, const std::string& dir, std::string* why) {
    // A fresh Reader for each call; its stream closes when the call returns.
    return Reader(archive, why).Unpack(dir);
}

}  // namespace zelimport
