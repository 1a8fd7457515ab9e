#pragma once

/// The names that the session dump and the project archive have in common.
namespace Dravik::Lumetra::Settings {

inline constexpr char PRODUCT_ID[] = "ProductID"; ///< In the dump; the archive's password derives from its value.
inline constexpr char UNDO[] = "Undo";            ///< In the dump: the history.
inline constexpr char SESSION[] = "Session";      ///< The archive's last entry, which holds the dump.

inline constexpr char DUMP_EXTENSION[] = ".json";      ///< Of a dump in the session folder, after the session's name.
inline constexpr char LEDGER_EXTENSION[] = ".records"; ///< Of the ledger of a session's frame records.

} // namespace Dravik::Lumetra::Settings
