#pragma once

#include <Dravik/Core/Events.h>
#include <Dravik/Core/Path.h>
#include <Dravik/Core/RefCount.h>
#include <Dravik/Core/Streams.h>
#include <Lumetra/IDrawerEventHandler.h>
#include <Lumetra/ILumetraBackground.h>
#include <Lumetra/ILumetraShape.h>
#include <Lumetra/ILumetraUndoBase.h>
#include <Lumetra/ISavable.h>
#include <Lumetra/IUndoManager.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace Dravik::Lumetra {

/// Gives a new file name, without a folder, at every call. The history gives its records names of its own where the
/// generator's would not be a file in the folder (see `ILumetra::Initializer::NameGenerator`).
using FileNameGenerator = std::function<std::string()>;

/// Decides where and when frames are written.
class LUMETRA_API IDataOutputable
{
public:
    using DataOutputFactory = std::function<Ptr<Core::IDataOutput>(const ioPath& folder, const ioPath& name)>;

    virtual ~IDataOutputable() = default;

    /// Replaces the files of the storage folder as the place that records go to. From then on every `Serialize` passes
    /// all frames through the factory, also those that were written before, so an archive gets a complete set.
    virtual void SetDataOutputFactory(DataOutputFactory factory) = 0;

    /// True swaps frames out on the calling thread; false, the default, in the background.
    virtual void SetSynchronous(bool synchronous) = 0;
};

/// The history of one picture: its steps, each with settings, a picture and a mask history; its shapes; and its
/// background images. From 250 MiB of pixels on, everything but the current picture moves to the storage folder and
/// comes back on demand. A frame that cannot be written stays in memory; only a frame whose record cannot be read back
/// throws `LumetraError::StorageFailed`, and then no session can be serialised.
///
/// `step` is a position in the list of steps, `kNoIndex` for the current one; a step that does not exist throws
/// `LumetraError::InvalidInput`, with the index in the description, before anything changes. Returned frames are the
/// history's own: copy them to write to them.
///
/// Every operation takes the lock of `GetMutex`, so any thread may call. Returned references hold until the history
/// next changes.
///
/// `Serialize` returns only when every frame is written where the saved index says. `Deserialize` is for a new history
/// on the same folder; when it throws, discard that history. Both fail with `LumetraError::StorageFailed`.
class LUMETRA_API ILumetraUndo : public virtual IRefCountable,
                                 public virtual ILumetraUndoBase,
                                 public virtual ILumetraBackground,
                                 public virtual Tavrin::ISerializable,
                                 public virtual ILumetraShape,
                                 public virtual Core::EventPublisher<IDrawerEventHandler>,
                                 public virtual ISavable,
                                 public virtual IDataOutputable
{
public:
    /// An empty history; its first step is the opened image. The folder must exist and may be shared. With an empty
    /// path all frames stay in memory.
    static Ptr<ILumetraUndo> Create(const ioPath& folder, const FileNameGenerator& generator);

    virtual std::uint64_t GetCount() const = 0;
    virtual std::uint32_t GetCurrentIndex() const = 0;
    virtual Proc::FramePtr GetVideo(std::uint32_t step) const = 0;
    virtual Proc::FramePtr GetVideoOriginal() const = 0;
    virtual const SettingsCore& GetSettings(std::uint32_t step) const = 0;

    /// The step that the current step's package was applied to, if the package has this name; otherwise `kNoIndex`.
    virtual std::uint32_t GetPackageIndex(const std::string& packageName) const = 0;

    /// The newest step up to the current one that has these effects, or `kNoIndex`.
    virtual std::uint32_t FindSettings(const EffectsSettings& effects) const = 0;

    /// Whether anything differs from the opened image: the picture, a visible shape or a selection. The picture goes by
    /// the steps, not by the pixels: a step that is no reset back to the opened image counts as a change, even where
    /// its pixels are the opened image's.
    virtual bool IsModified() const = 0;

    /// Makes `mask` the current step's mask, undoably; null clears it. `info.Rect` must cover every pixel that differs
    /// from the present mask. With an empty rectangle nothing is recorded. A mask of another size than the current
    /// step's picture throws `LumetraError::MaskSizeMismatch`. A null mask while nothing is selected records nothing.
    virtual void AddMask(const Proc::FramePtr& mask, const MaskInfo& info) = 0;

    /// `AddMask` with the rectangle worked out from the pixels, and the present mask's painter and blender.
    virtual void AddMaskVideo(const Proc::FramePtr& mask) = 0;

    /// Adds a mask step that brings back an earlier state of the current step's mask; 0 clears the mask. A reset to the
    /// present state, or to 0 while nothing is selected, changes nothing and records nothing; one to an earlier state
    /// whose pixels are the present ones records a step all the same.
    virtual void ResetMask(std::uint32_t maskIndex) = 0;

    /// The position in the current step's mask history.
    virtual std::uint32_t GetCurrentMaskIndex() const = 0;

    /// Null when nothing is selected. `HasMask` tells that without loading anything.
    virtual Proc::FramePtr GetMaskVideo(std::uint32_t step) const = 0;
    virtual bool HasMask(std::uint32_t step) const = 0;

    /// The bounding rectangle of the selection, with the painter and blender that changed it last.
    virtual const MaskInfo& GetMaskInfo(std::uint32_t step) const = 0;

    /// How many pixels of the current mask have one of these values; with an empty list, how many are selected.
    virtual std::uint64_t GetMaskPixelCount(const std::vector<std::uint8_t>& values) const = 0;

    /// Numbers that change whenever the step's picture, or its mask, does. They are never 0, never used again within
    /// the process, and read without loading, which makes them keys for caches.
    virtual std::uint64_t GetVideoRevision(std::uint32_t step) const = 0;
    virtual std::uint64_t GetMaskRevision(std::uint32_t step) const = 0;

    /// Swaps frames out if they take too much memory. The history does so itself after every change.
    virtual void CheckMemory() = 0;

    /// Hears that frames could not be swapped out, with a `LumetraError::StorageFailed` that names the folder: once,
    /// until a write succeeds again. It runs on the swap thread, or on the calling thread with `SetSynchronous(true)`,
    /// with the lock of `GetMutex` held. Null for nobody.
    virtual void SetStorageFailureHandler(std::function<void(const std::exception_ptr& error)> handler) = 0;

    /// Says that the result of the last `Serialize` has safely replaced the saved session. Until then the history
    /// deletes no file that an earlier save may name, so that session stays readable however editing goes on.
    virtual void ConfirmSessionSaved() = 0;

    virtual IUndoManager* GetUndoManager() const = 0;

    /// Raises `ChangeCode::MeasureText` for every text shape that has no measured size.
    virtual void RefreshShapeItems() = 0;

    /// The one lock of the history and of all that is derived from it. Hold it to make several calls as one, or while
    /// using a returned reference; never while running an effect or joining a thread.
    virtual std::recursive_mutex& GetMutex() const = 0;

    /// Raises a drawer event as if it were the history's own: under its lock, and held back by an open transaction.
    template <class Event>
    void Notify(void (IDrawerEventHandler::*method)(const Event&), const std::type_identity_t<Event>& event)
    {
        const std::scoped_lock lock(GetMutex());
        (GetEventSink().*method)(event);
    }

private:
    virtual IDrawerEventHandler& GetEventSink() = 0;
};

} // namespace Dravik::Lumetra
