// Interfaces holds the tables that make objects by class id (effects here, painter settings, shapes), and reflection.
#pragma once

#include <Lumetra/IEffectSettings.h>

#include <span>
#include <string_view>

namespace Dravik::Lumetra {

/// One settings class, as the effect factory and the reflection container see it.
struct CatalogueRow
{
    std::string_view ClassId;
    Ptr<IEffectSettings> (*Create)();
    bool Reflected = false; ///< Whether its parameter class has a description.
    bool InFactory = true;  ///< Whether it can be created by class id, as whatever reaches a history must be.
};

/// Every settings class that the library has.
std::span<const CatalogueRow> EffectCatalogue();

} // namespace Dravik::Lumetra
