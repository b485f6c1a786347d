#pragma once
// The program version as a record embedded in an executable file, readable
// from the file by another program without running it.
//
// An executable carries one VersionRecord in its ELF section ".veltra_version".
// The file version is kept like the fixed version record of Windows programs:
// two 32-bit words whose high and low halves are the four numbers a.b.c.d.

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace platform::version {

struct VersionRecord {
    char magic[16];  // "VELTRA-VERSION" + "\x01\x00"
    std::uint32_t structVersion;
    std::uint32_t fileVersionMS;  // a << 16 | b
    std::uint32_t fileVersionLS;  // c << 16 | d
    std::uint32_t reserved;
};

using Parts = std::array<std::uint16_t, 4>;

constexpr std::uint32_t packHigh(std::uint16_t a, std::uint16_t b) {
    return std::uint32_t(a) << 16 | b;
}

// "a.b.c.d", each number in decimal without leading zeros.
QString toString(const Parts& p);
// a, b and c joined by dots (the build number left out).
QString toStringNoBuild(const Parts& p);
Parts partsOf(const VersionRecord& r);

// Reads the record from an executable file; nullopt when the file has none.
std::optional<Parts> readFromFile(const QString& path);

}  // namespace platform::version

// Defines the record of an executable. Used once per program.
#define VERREC_SECTION __attribute__((used, section(".veltra_version")))
