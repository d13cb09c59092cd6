#pragma once

// Sound banks made from the program's General MIDI bank, damaged: most in
// ways that leave their header whole, so that only FluidSynth's own load
// finds them out.

#include "tune/Tune.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <random>

inline QByteArray systemBank()
{
    QFile file(QString::fromStdString(EngineOptions{}.soundBank));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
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

// Writes at path a bank of the kind:
// "dls random": a DLS header over random bytes.
// "pdta zeroed": an SF2 whose preset, instrument and sample records are all
//   zero (their chunk headers stay).
// "samples past the data": an SF2 whose sample headers point past its
//   sample data.
// "presets past their bags": an SF2 whose first preset points past the
//   table of preset zones.
// "pdta claims 4 GiB": 24 bytes, whose list of presets says it holds 4 GiB.
// "2 GiB of zeros": a header and 2 GiB of zeros, sparse on the disk.
// "cut by half", "cut by one byte": an SF2 shorter than its header says.
inline void writeDamagedBank(const QString& kind, const QString& path)
{
    using namespace damaged_banks;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    QByteArray bank = kind == QLatin1String("dls random") ? QByteArray(100000, '\0') : systemBank();
    if (kind == QLatin1String("dls random")) {
        std::mt19937 random(15);
        for (char& c : bank)
            c = static_cast<char>(random());
        std::memcpy(bank.data(), "RIFF", 4);
        putLittle32(bank, 4, static_cast<std::uint32_t>(bank.size() - 8));
        std::memcpy(bank.data() + 8, "DLS ", 4);
    } else if (kind == QLatin1String("pdta zeroed")) {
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
    } else if (kind == QLatin1String("pdta claims 4 GiB")) {
        bank = QByteArray("RIFF\x10\0\0\0sfbkLIST\xf0\xff\xff\xffpdta", 24);
    } else if (kind == QLatin1String("2 GiB of zeros")) {
        bank = QByteArray("RIFF\xf8\xff\xff\x7fsfbk", 12);
        if (file.write(bank) != bank.size() || !file.resize(qint64(1) << 31))
            qFatal("cannot write %s", qPrintable(path));
        return;
    } else if (kind == QLatin1String("cut by half")) {
        bank.truncate(bank.size() / 2);
    } else if (kind == QLatin1String("cut by one byte")) {
        bank.chop(1);
    } else {
        qFatal("no such damaged bank: %s", qPrintable(kind));
    }
    if (file.write(bank) != bank.size())
        qFatal("cannot write %s", qPrintable(path));
}
