#pragma once

#include <Dravik/Proc/Face.h>
#include <Lumetra/Effects/EffectSettings.h>

#include <cstdint>
#include <vector>

namespace Dravik::Lumetra {

/// The faces in a picture, each with an effect of its own. Copies never share an effect.
class LUMETRA_API SettingsEffectFacePackage final : public OwnParameters<SettingsEffectFacePackage>
{
public:
    static constexpr char CLASS_ID[] = "SettingsEffectFacePackage";

    struct LUMETRA_API FaceItem
    {
        /// Shares `effect`; a copy of the item gets a clone.
        FaceItem(Proc::Face face, Ptr<const IEffectSettings> effect);
        FaceItem(const FaceItem& other);
        FaceItem& operator=(const FaceItem& other);

        Proc::Face Face;
        Ptr<const IEffectSettings> Effect; ///< Null for a face that is left alone.
    };

    explicit SettingsEffectFacePackage(std::uint64_t currentFace = 0, const std::vector<FaceItem>& faces = {});

    /// The index of the face being edited. Nothing keeps it within the list.
    std::uint64_t GetCurrentFace() const { return m_currentFace; }
    void SetCurrentFace(std::uint64_t index) { m_currentFace = index; }

    const std::vector<FaceItem>& GetFaces() const { return m_faces; }
    void SetFaces(const std::vector<FaceItem>& faces) { m_faces = faces; }

    bool IsEmpty() const { return m_faces.empty(); }
    bool operator==(const SettingsEffectFacePackage& other) const;

private:
    std::uint64_t m_currentFace;
    std::vector<FaceItem> m_faces;
};

/// Loading replaces the faces and the index; only the low 32 bits of the index are stored.
class LUMETRA_API FacePackageSettings final
    : public EffectSettingsOneInput<SettingsEffectFacePackage, FacePackageSettings>
{
public:
    /// Never, not even without faces.
    bool IsEmpty() const override { return false; }

private:
    ~FacePackageSettings() override = default;

    void SaveParameters(const Tavrin::WriterPtr& writer) const override;
    void LoadParameters(const Tavrin::ReaderPtr& reader) override;
};

} // namespace Dravik::Lumetra
