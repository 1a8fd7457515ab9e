#pragma once

#include <Dravik/Core/RefCount.h>
#include <Dravik/Proc/Settings.h>
#include <Dravik/Tavrin/Serializer.h>
#include <Lumetra/Export.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Dravik::Lumetra {

class HelperSettings;
class IEffectSettings;

/// Effects in the order in which they run. No element is null.
using EffectList = std::vector<Ptr<IEffectSettings>>;
using ConstEffectList = std::vector<Ptr<const IEffectSettings>>;

/// One effect as a host asks for it: its parameters, the implementation that is to run it and how to apply the result.
///
/// Several threads may read an object at once; whoever changes one keeps the others out.
class LUMETRA_API IEffectSettings : public virtual IRefCountable, public virtual Tavrin::ISerializableBase
{
public:
    /// How many frames the effect takes.
    enum InputType : std::int32_t
    {
        OneInput = 0,
        TwoInput = 1,
        VarInput = 2,
    };

    static constexpr char IMPL_NAME[] = "implName";
    static constexpr char HELPER_SETTINGS[] = "tagEffectSettingsHelper";
    static constexpr char EFFECT[] = "keyEffectItem";
    static constexpr char EFFECTS[] = "keyEffectsCollection";

    /// New settings, at their defaults, of the effect with this class id. Throws `LumetraException` for an unknown id.
    static Ptr<IEffectSettings> CreateEffectSettings(const std::string& classId);

    /// The first element that `Holds` parameters of this class, or null.
    static Ptr<IEffectSettings> Find(const EffectList& effects, const std::string& classId);
    static Ptr<const IEffectSettings> Find(const ConstEffectList& effects, const std::string& classId);

    /// Whether the two are the same object, both null, or equal.
    static bool Equals(const Ptr<const IEffectSettings>& a, const Ptr<const IEffectSettings>& b);

    /// `Equals`, element by element.
    static bool Equal(const ConstEffectList& a, const ConstEffectList& b);

    /// The same objects, read-only.
    static ConstEffectList ToConstList(const EffectList& effects);

    virtual Ptr<IEffectSettings> Clone() const = 0;

    /// The implementation to run. `Proc::ImplNames::DEFAULT` leaves the choice to the library.
    virtual const std::string& GetImplName() const = 0;

    virtual InputType GetInputType() const = 0;

    /// Whether there is a parameter object; only an `EffectSettingsSimple` can lack one. Without it, the three
    /// functions that reach it throw `LumetraException`.
    virtual bool HasEffectSettings() const = 0;

    /// Whether there is a parameter object and it has this class id.
    bool Holds(const std::string& classId) const;

    virtual const Proc::Settings& GetEffectSettings() const = 0;
    virtual Proc::Settings& GetEffectSettingsRef() = 0;

    /// Replaces the parameters and nothing else. Throws `std::bad_cast` for those of another effect.
    virtual void SetEffectSettings(const Proc::Settings& parameters) = 0;

    /// How this request is to be applied.
    virtual const HelperSettings& GetHelperSettings() const = 0;
    virtual HelperSettings& HelperSetting() = 0;

    /// Whether the effect is known to leave the picture as it is.
    virtual bool IsEmpty() const = 0;

    /// Whether `Add` can fold two runs of this effect into one.
    virtual bool IsAdditive() const = 0;

    /// Makes an additive effect do what it did followed by what `other` does; leaves any other effect as it is.
    /// Throws `std::bad_cast` when `other` is of another class.
    virtual void Add(const IEffectSettings& other) = 0;

    /// Compares effect and parameters. Implementation name and helper settings take no part. Two settings classes are
    /// unequal, without throwing, even where both hold parameters of one effect (`EffectSettingsSimple` and the
    /// effect's own class).
    bool operator==(const IEffectSettings& other) const { return IsEqualTo(other); }

private:
    // A virtual operator== would be ambiguous with its own reversed form wherever a derived class is compared.
    virtual bool IsEqualTo(const IEffectSettings& other) const = 0;
};

/// Replaces the content of `target` by clones of the effects in `source`.
LUMETRA_API void CloneEffects(const EffectList& source, EffectList& target);

/// Whether two lists hold equal effects in the same order, as `IEffectSettings::Equals` compares them.
LUMETRA_API bool IsEqualEffects(const EffectList& a, const EffectList& b);

} // namespace Dravik::Lumetra
