#pragma once

// The settings class of every effect. What each parameter means is told in <Dravik/Proc/Settings/...>.

#include <Lumetra/Effects/Artistic.h>
#include <Lumetra/Effects/Blur.h>
#include <Lumetra/Effects/Color.h>
#include <Lumetra/Effects/Cut.h>
#include <Lumetra/Effects/Detail.h>
#include <Lumetra/Effects/Distort.h>
#include <Lumetra/Effects/Face.h>
#include <Lumetra/Effects/FacePackage.h>
#include <Lumetra/Effects/Frame.h>
#include <Lumetra/Effects/Geometry.h>
#include <Lumetra/Effects/Neural.h>
#include <Lumetra/Effects/Noise.h>
#include <Lumetra/Effects/PackageWithBrush.h>
#include <Lumetra/Effects/Resize.h>
#include <Lumetra/Effects/Selection.h>
#include <Lumetra/Effects/Simple.h>
#include <Lumetra/Effects/Tile.h>
#include <Lumetra/Effects/Tone.h>
