#include "Interfaces/EffectCatalogue.h"
#include "catalogue/Contracts.h"

#include <Lumetra/Exceptions.h>

#include <gmock/gmock.h>

#include <set>
#include <string>

namespace Dravik::Lumetra {
namespace {

/// The contract table is checked class by class, so a class that it lacks would be checked by nothing: every class that
/// can be made by class id, and so can reach a saved history, has its row, and every row is such a class.
TEST(CatalogueContracts, EveryClassThatCanBeStoredHasAContractRow)
{
    std::set<std::string> stored;
    for (const CatalogueRow& row : EffectCatalogue()) {
        if (row.InFactory)
            stored.emplace(row.ClassId);
        else // Only made by the library itself, so no history holds one, and there is no contract to keep.
            EXPECT_THROW(IEffectSettings::CreateEffectSettings(std::string(row.ClassId)), LumetraException)
                << row.ClassId;
    }
    std::set<std::string> contracted;
    for (const CatalogueContracts::Contract& contract : CatalogueContracts::kContracts)
        EXPECT_TRUE(contracted.insert(contract.ClassId).second) << contract.ClassId << " has two rows";
    for (const std::string& id : stored)
        EXPECT_TRUE(contracted.contains(id)) << id << " has no contract row";
    for (const std::string& id : contracted)
        EXPECT_TRUE(stored.contains(id)) << id << " is no class of the catalogue that can be made by class id";
}

} // namespace
} // namespace Dravik::Lumetra
