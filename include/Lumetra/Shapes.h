#pragma once

/// \file
/// The overlay objects that a user places on a picture. The library keeps, compares, transforms and saves them;
/// the host draws them and measures their text.

#include <Lumetra/Shapes/BorderInfo.h>
#include <Lumetra/Shapes/BoxShapes.h>
#include <Lumetra/Shapes/ForegroundInfo.h>
#include <Lumetra/Shapes/GroupInfo.h>
#include <Lumetra/Shapes/LassoInfo.h>
#include <Lumetra/Shapes/LineShapes.h>
#include <Lumetra/Shapes/PixmapInfo.h>
#include <Lumetra/Shapes/ShapeInfo.h>
#include <Lumetra/Shapes/TextInfo.h>
