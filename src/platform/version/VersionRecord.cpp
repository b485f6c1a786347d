/*
 * Reads the version record from an executable's bytes. readFromFile loads the whole file and first
 * tries the ELF64 section named for the record. Failing that, it tries each position where the
 * magic pattern occurs. In both cases fromBytes checks the magic and structVersion before partsOf
 * splits the two words into four numbers.
 */
#include "platform/version/VersionRecord.h"

#include <elf.h>

#include <QFile>
#include <cstring>

namespace platform::version {

namespace {

// The result is 16 bytes: the text, a 0x01 byte, then zero padding.
QByteArray magic() {
    // Built at run time so that the reader's own file does not hold the pattern.
    QByteArray m("VELTRA-");
    m += "VERSION";
    m += '\x01';
    m += '\0';
    m.resize(16, '\0');
    return m;
}

std::optional<Parts> fromBytes(const QByteArray& data, qsizetype at) {
    // Bounds are checked before memcpy, so a record cut off by the end of the data is rejected.
    if (at < 0 || at + qsizetype(sizeof(VersionRecord)) > data.size()) return std::nullopt;
    VersionRecord r;
    std::memcpy(&r, data.constData() + at, sizeof r);
    if (QByteArray(r.magic, 16) != magic() || r.structVersion != 1) return std::nullopt;
    return partsOf(r);
}

std::optional<Parts> fromElfSection(const QByteArray& data) {
    // Only 64-bit ELF is read here; any other file goes on to the pattern scan.
    if (data.size() < qsizetype(sizeof(Elf64_Ehdr)) || !data.startsWith(ELFMAG) ||
        data[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    Elf64_Ehdr eh;
    std::memcpy(&eh, data.constData(), sizeof eh);
    // The section-name table index must lie within the section count.
    if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shstrndx >= eh.e_shnum)
        return std::nullopt;
    // Each section header is bounds-checked against the data before it is copied.
    auto section = [&](unsigned i) -> std::optional<Elf64_Shdr> {
        quint64 off = eh.e_shoff + quint64(i) * sizeof(Elf64_Shdr);
        if (off + sizeof(Elf64_Shdr) > quint64(data.size())) return std::nullopt;
        Elf64_Shdr sh;
        std::memcpy(&sh, data.constData() + off, sizeof sh);
        return sh;
    };
    auto names = section(eh.e_shstrndx);
    if (!names) return std::nullopt;
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        auto sh = section(i);
        if (!sh || sh->sh_name >= names->sh_size) continue;
        quint64 nameAt = names->sh_offset + sh->sh_name;
        if (nameAt >= quint64(data.size())) continue;
        // The comparison is bounded by the bytes left, so a name at the very end cannot read past
        // the data.
        if (std::strncmp(data.constData() + nameAt, ".veltra_version", size_t(data.size()) - nameAt) != 0)
            continue;
        // A NOBITS section has no bytes in the file to read.
        if (sh->sh_type == SHT_NOBITS) return std::nullopt;
        return fromBytes(data, qsizetype(sh->sh_offset));
    }
    return std::nullopt;
}

}  // namespace

QString toString(const Parts& p) {
    return QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

QString toStringNoBuild(const Parts& p) {
    return QStringLiteral("%1.%2.%3").arg(p[0]).arg(p[1]).arg(p[2]);
}

Parts partsOf(const VersionRecord& r) {
    // fileVersionMS 0x00020003 and fileVersionLS 0x00040005 give 2.3.4.5.
    return {std::uint16_t(r.fileVersionMS >> 16), std::uint16_t(r.fileVersionMS & 0xFFFF),
            std::uint16_t(r.fileVersionLS >> 16), std::uint16_t(r.fileVersionLS & 0xFFFF)};
}

std::optional<Parts> readFromFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray data = f.readAll();
    if (auto p = fromElfSection(data)) return p;
    // Files that are not ELF (or lost their section table): look for the record itself.
    const QByteArray m = magic();
    // A match that fails validation, such as one with a wrong structVersion, moves the search on
    // to the next occurrence.
    for (qsizetype at = data.indexOf(m); at >= 0; at = data.indexOf(m, at + 1))
        if (auto p = fromBytes(data, at)) return p;
    return std::nullopt;
}

}  // namespace platform::version
