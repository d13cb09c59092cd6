#include "MediaPlayer.h"

#include "FluidSequencer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace {

using Preparations = std::vector<std::pair<std::shared_ptr<TMciDeviceKind>, std::unique_ptr<TMciPreparation>>>;

struct Registry {
    std::mutex mutex;
    std::map<QString, std::shared_ptr<TMciDeviceKind>> kinds;
    Preparations early; // from PrepareMediaDevices, for the next player

    Registry()
    {
        auto midi = std::make_shared<TMidiSequencerKind>();
        kinds[QStringLiteral(".mid")] = midi;
        kinds[QStringLiteral(".midi")] = midi;
    }
};

Registry& registry()
{
    static Registry instance;
    return instance;
}

QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

std::string quoted(const QString& path)
{
    return "\"" + QDir::toNativeSeparators(path).toStdString() + "\"";
}

// Each registered kind once, however many extensions it has.
std::vector<std::shared_ptr<TMciDeviceKind>> registeredKinds()
{
    std::vector<std::shared_ptr<TMciDeviceKind>> kinds;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (const auto& [extension, kind] : r.kinds) {
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
            kinds.push_back(kind);
    }
    return kinds;
}

Preparations takeEarlyPreparations()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return std::exchange(r.early, {});
}

} // namespace

void PrepareMediaDevices()
{
    Preparations prepared;
    for (auto& kind : registeredKinds()) {
        if (auto preparation = kind->Prepare())
            prepared.emplace_back(kind, std::move(preparation));
    }
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    std::swap(r.early, prepared);
    lock.unlock();
    // Any earlier ones not taken by a player end here, outside the lock.
}

std::shared_ptr<TMciDeviceKind> MciDeviceKindFor(const QString& extension)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.kinds.find(extension.toLower());
    return it == r.kinds.end() ? nullptr : it->second;
}

std::shared_ptr<TMciDeviceKind> RegisterMciDeviceKind(const QString& extension, std::shared_ptr<TMciDeviceKind> kind)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.kinds[extension.toLower()];
    auto previous = std::move(slot);
    slot = std::move(kind);
    if (!slot)
        r.kinds.erase(extension.toLower());
    return previous;
}

QString FindMediaFile(const QString& name, const QString& programFolder)
{
    if (name.isEmpty())
        return {};
    QStringList candidates;
    if (name.contains(QLatin1Char('/'))) {
        candidates << name;
    } else {
        candidates << name;
        if (!programFolder.isEmpty()) {
            const QDir program(programFolder);
            candidates << program.filePath(name)
                       << QDir::cleanPath(program.filePath(QStringLiteral("../share/tarvik/") + name));
        }
    }
    for (const QString& candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.exists() && !info.isDir())
            return candidate;
    }
    return {};
}

TMediaPlayer::TMediaPlayer(QObject* owner) : QObject(owner)
{
    // Every kind gets ready now (unless PrepareMediaDevices started it
    // already), while the window that owns the player is still being built;
    // Open then only waits for what is not ready yet.
    Preparations early = takeEarlyPreparations();
    for (auto& kind : registeredKinds()) {
        const auto started = std::find_if(early.begin(), early.end(), [&](const auto& e) { return e.first == kind; });
        if (started != early.end())
            m_prepared.push_back(std::move(*started));
        else if (auto prepared = kind->Prepare())
            m_prepared.emplace_back(kind, std::move(prepared));
    }
}

TMediaPlayer::~TMediaPlayer()
{
    // Errors while closing are of no interest any more.
    try {
        m_device.reset();
    } catch (...) {
    }
}

void TMediaPlayer::Open()
{
    m_device.reset();
    // Whatever happens below, the preparations are used up by this open.
    auto prepared = std::move(m_prepared);
    m_prepared.clear();

    if (FileName.isEmpty())
        throw EMCIDeviceError("Cannot open a file: no file name was given");
    const QString path = FindMediaFile(FileName, programFolder());
    if (path.isEmpty())
        throw EMCIDeviceError("Cannot open " + quoted(FileName) + ": there is no such file");

    const QString suffix = QFileInfo(path).suffix();
    const QString extension = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
    const auto kind = extension.isEmpty() ? nullptr : MciDeviceKindFor(extension);
    if (!kind) {
        if (extension.isEmpty())
            throw EMCIDeviceError("Cannot open " + quoted(path)
                                  + ": the file name has no extension to tell what kind of file it is");
        throw EMCIDeviceError("Cannot open " + quoted(path) + ": files of the type " + extension.toStdString()
                              + " cannot be played");
    }

    std::unique_ptr<TMciPreparation> mine;
    for (auto& [preparedKind, preparation] : prepared) {
        if (preparedKind == kind)
            mine = std::move(preparation);
    }
    prepared.clear();

    std::unique_ptr<TMciDevice> device;
    try {
        device = kind->Open(path, std::move(mine));
    } catch (const EMCIDeviceError& e) {
        if (std::string(e.what()).empty())
            throw EMCIDeviceError("Unknown error code");
        throw;
    } catch (const std::exception&) {
        throw EMCIDeviceError("Unknown error code");
    }
    if (!device)
        throw EMCIDeviceError("Unknown error code");
    m_device = std::move(device);
}

TMciDevice& TMediaPlayer::device()
{
    if (!m_device)
        throw EMCIDeviceError("No MCI device open");
    return *m_device;
}

void TMediaPlayer::Play()
{
    TMciDevice& d = device();
    // A device error here changes nothing and is not reported.
    if (d.Position() == d.Length())
        d.SeekToStart();
    d.Play();
}

void TMediaPlayer::Stop()
{
    device().Stop();
}

std::int64_t TMediaPlayer::Position()
{
    return m_device ? m_device->Position() : 0;
}

std::int64_t TMediaPlayer::Length()
{
    return m_device ? m_device->Length() : 0;
}
