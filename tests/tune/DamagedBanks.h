#pragma once

// Sound banks made from the system's General MIDI bank, damaged in ways that
// leave their header whole, so that only FluidSynth's own load (or nothing)
// finds them out.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <random>

inline const char* const kSystemBank = "/usr/share/sounds/sf2/TimGM6mb.sf2";

inline QByteArray systemBank()
{
    QFile file(QString::fromLatin1(kSystemBank));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", kSystemBank);
    return file.readAll();
}

namespace damaged_banks {

inline std::uint32_t little32(const QByteArray& b, qsizetype at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

inline void putLittle32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace damaged_banks

// "dls random": a DLS header over random bytes.
// "pdta zeroed": an SF2 whose preset, instrument and sample records are all
//   zero (their chunk headers stay).
// "samples past the data": an SF2 whose sample headers point past its
//   sample data.
// "presets past their bags": an SF2 whose first preset points past the
//   table of preset zones.
inline QByteArray makeDamagedBank(const QString& kind)
{
    using namespace damaged_banks;
    if (kind == QLatin1String("dls random")) {
        std::mt19937 random(15);
        QByteArray bank(100000, '\0');
        for (char& c : bank)
            c = static_cast<char>(random());
        std::memcpy(bank.data(), "RIFF", 4);
        putLittle32(bank, 4, static_cast<std::uint32_t>(bank.size() - 8));
        std::memcpy(bank.data() + 8, "DLS ", 4);
        return bank;
    }
    QByteArray bank = systemBank();
    if (kind == QLatin1String("pdta zeroed")) {
        const qsizetype pdta = bank.indexOf("pdta");
        const qsizetype end = pdta - 8 + 8 + little32(bank, pdta - 4);
        for (qsizetype at = pdta + 4; at + 8 <= end;) {
            const std::uint32_t size = little32(bank, at + 4);
            std::memset(bank.data() + at + 8, 0, size);
            at += 8 + size;
        }
    } else if (kind == QLatin1String("samples past the data")) {
        const std::uint32_t samples = little32(bank, bank.indexOf("smpl") + 4) / 2;
        const qsizetype shdr = bank.indexOf("shdr");
        const std::uint32_t records = little32(bank, shdr + 4) / 46;
        for (std::uint32_t i = 0; i + 1 < records; ++i) {
            const qsizetype record = shdr + 8 + qsizetype(i) * 46;
            for (int field = 0; field < 4; ++field) // start, end, loop start, loop end
                putLittle32(bank, record + 20 + 4 * field, samples + 1000 + 10 * field);
        }
    } else if (kind == QLatin1String("presets past their bags")) {
        const qsizetype phdr = bank.indexOf("phdr");
        bank[phdr + 8 + 20 + 4] = char(0xFF);
        bank[phdr + 8 + 20 + 5] = char(0xFF);
    } else {
        qFatal("no such damaged bank: %s", qPrintable(kind));
    }
    return bank;
}
