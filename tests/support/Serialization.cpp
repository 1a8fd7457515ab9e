/*
 * Walks a property tree depth first and hands the whole tree to a callback once for each pairing
 * of a node below the root with a kind of damage. The damage is done in place on one private copy
 * and undone before the walk goes on, so the caller's tree stays as it was.
 */
#include "support/Serialization.h"

#include <cmath>
#include <cstdint>

namespace Dravik::Test {
namespace {

// The names stay empty because Damage keeps the name of the node that it replaces and takes only
// value, class and children from here.
std::vector<Core::Property> Damages()
{
    std::vector<Core::Property> damages = {
        Core::Property("", "text"),
        Core::Property("", std::int64_t{-1}),
        Core::Property("", std::int64_t{1} << 40),
        Core::Property("", std::nan("")),
        Core::Property("", 1e300),
        Core::Property(""),
    };

    // An empty item, items whose effect is empty or of a class that lacks what it needs, and a bare number.
    Core::Property& list = damages.emplace_back("", Core::PropertyValue::List{});
    list.Add(Core::Property(""));
    list.Add(Core::Property("")).SetChild("keyEffectItem");
    Core::Property& item = list.Add(Core::Property(""));
    item.SetChild("keyEffectItem").SetClassId("SettingsEffectAcid");
    item.SetChild("FACE", 3);
    list.Add(Core::Property("", 5));

    // The list must be complete by now: this call may move the vector's elements and leave `list`
    // and `item` dangling.
    Core::Property& stranger = damages.emplace_back("");
    stranger.SetChild("X", "y");
    stranger.SetClassId("Unheard of");
    return damages;
}

// `node` lies within `root` or is the root itself. Only its children are replaced, so the topmost
// node stays intact.
void Damage(Core::Property& root, Core::Property& node, const std::function<void(const Core::Property&)>& load)
{
    static const std::vector<Core::Property> damages = Damages();
    for (std::size_t i = 0; i < node.Count(); ++i) {
        Core::Property& child = *node.ChildAt(i);
        const Core::Property intact = child;
        for (const Core::Property& damage : damages) {
            child = Core::Property(intact.Name(), damage.Value());
            child.SetClassId(damage.ClassId());
            for (const Core::Property& grandchild : damage)
                child.Add(grandchild);
            load(root);
        }
        // Restoring comes before the descent, so that the deeper nodes exist again and a load
        // meets one damage at a time.
        child = intact;
        Damage(root, child, load);
    }
}

} // namespace

void ForEachDamagedTree(const Core::Property& tree, const std::function<void(const Core::Property&)>& load)
{
    Core::Property copy = tree;
    Damage(copy, copy, load);
}

} // namespace Dravik::Test
