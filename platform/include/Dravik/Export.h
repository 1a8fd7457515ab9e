#pragma once

/// Marks what libdravik exports. Everything else is hidden.
#define DRAVIK_API __attribute__((visibility("default")))
