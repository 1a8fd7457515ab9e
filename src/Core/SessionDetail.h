// The names of a session's files, what tells one dump from another, and the document of a file alone: shared by the
// sources of the session.
#pragma once

#include "Core/Session.h"
#include "CoreUtil/SessionKeys.h"

#include <cstdint>
#include <span>
#include <string>

namespace Dravik::Lumetra::detail {

inline constexpr const char* kDumpExtension = Settings::DUMP_EXTENSION;
inline constexpr const char* kLedgerExtension = Settings::LEDGER_EXTENSION;
/// Added to a session's name for the dump and ledger of its last session, which could not be restored.
inline constexpr char kAsideName[] = ".unrestorable";

/// The name of the dump or the ledger of a session that is kept aside, numbered from 1.
ioPath AsidePath(const ioPath& folder, const std::string& session, int number, const char* extension);

/// What tells the dump's content from another's: empty for no dump.
std::string IdentityOf(std::span<const std::uint8_t> content);

/// A dump that cannot be read is none that this object knows.
std::string IdentityOfDump(const ioPath& dump);

/// A document that has only the name to be saved under.
Document DocumentFor(const ioPath& file);

} // namespace Dravik::Lumetra::detail
