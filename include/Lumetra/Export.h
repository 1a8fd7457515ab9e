#pragma once

/// Marks what liblumetra exports. Everything else is hidden.
#define LUMETRA_API __attribute__((visibility("default")))
