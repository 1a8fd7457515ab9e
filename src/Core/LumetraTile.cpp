/*
 * Builds a tiled picture: the source goes through the Pre effects, is resized to one cell, runs
 * through each cell's own effects and is copied into a grid, which is resized back to the picture
 * and given the Post effects. The caller's frame is replaced only at the end, so a stop or a
 * failed stage returns false with the old pointer in place.
 */
#include "Core/LumetraImpl.h"

#include "Helpers/ApplyEffectHelper.h"

#include <Lumetra/Effects/Tile.h>

#include <algorithm>

namespace Dravik::Lumetra {
namespace {

constexpr std::uint64_t kMaxGridSide = 8192;

Conf::FrameInfo WithSize(const Conf::FrameInfo& info, std::uint64_t width, std::uint64_t height)
{
    const auto side = [](std::uint64_t value) { return std::max(Core::SaturateCast<std::uint32_t>(value), 1U); };
    return {side(width), side(height), info.AspectX, info.AspectY};
}

/// Room for a whole picture in every cell, as far as the limit allows.
Conf::FrameInfo GridSize(const Conf::FrameInfo& picture, std::uint64_t columns, std::uint64_t rows)
{
    const std::uint64_t width = columns * picture.Width;
    const std::uint64_t height = rows * picture.Height;
    // Counting the limit as a side keeps the scale at or below 1, so a small grid is not enlarged.
    // A 4000x3000 picture in 4 columns and 2 rows needs 16000x6000; the longest side is 16000,
    // which gives 8192x3072.
    const std::uint64_t longest = std::max({width, height, kMaxGridSide});
    return WithSize(picture, width * kMaxGridSide / longest, height * kMaxGridSide / longest);
}

} // namespace

bool LumetraImpl::ProcessEffectTile(const Ptr<IEffectSettings>& effect, SettingsCore& step, Frames& frames,
                                    ProcessEffectSettings& output)
{
    const auto& tiles = dynamic_cast<const TileSettings&>(*effect);
    const std::uint64_t columns = tiles.GetWidth();
    const std::uint64_t rows = tiles.GetHeight();
    // A zero would reach the divisions that size the cell.
    if (columns == 0 || rows == 0)
        DRAVIK_THROW(LumetraException(LumetraError::InvalidInput) << TagDescription("The tile grid has no cells"));

    const Conf::FrameInfo picture = frames.front()->GetFrameInfo();
    const PixFmt format = frames.front()->GetPixelFormat();
    const Conf::FrameInfo gridLimit = GridSize(picture, columns, rows);
    const Conf::FrameInfo cell = WithSize(picture, gridLimit.Width / columns, gridLimit.Height / rows);

    // Effects that leave no picture leave the frame as it was.
    const auto runStage = [&](const EffectList& effects, FramePtr& frame, ProcessEffectSettings& stageOutput) {
        Frames inputs{frame};
        if (!DispatchEffects(effects, step, inputs, stageOutput))
            return false;
        if (inputs.front())
            frame = inputs.front();
        return true;
    };

    FramePtr source = frames.front();
    if (gridLimit.GetPixelCount() < picture.GetPixelCount())
        Helpers::ResizeFrameTo(source, gridLimit);
    if (!runStage(tiles.Pre(), source, output))
        return false;
    Helpers::ResizeFrameTo(source, cell);

    // Sized from the rounded cell, not from gridLimit, so that the tiles cover it exactly: 8192
    // over 3 columns gives cells of 2730 and a grid of 8190.
    FramePtr grid = Proc::DataVideoFF::Create(format, WithSize(picture, cell.Width * columns, cell.Height * rows));
    for (std::uint32_t row = 0; row < rows; ++row) {
        for (std::uint32_t column = 0; column < columns; ++column) {
            // What happens in one cell must not move the selection or the shapes of the whole picture.
            ProcessEffectSettings cellOutput;
            FramePtr tile = source;
            if (m_runner->IsStopRequested() || !runStage(tiles.Effect(column, row), tile, cellOutput))
                return false;
            // The cell's effects may have changed the size or the pixel format, and the tile has
            // to match its place in the grid.
            Helpers::ResizeFrameTo(tile, cell);
            tile = Proc::RunEffect(Proc::SettingsColorspaceConverter(format, true), std::move(tile));
            Proc::CopyDataVideo(*tile, *grid, cell.Width * column, cell.Height * row);
        }
    }

    Helpers::ResizeFrameTo(grid, picture);
    output.ShapeCanvas = picture;
    // A mask set by the Pre effects may have their smaller size.
    if (output.Mask)
        Helpers::ResizeFrameTo(output.Mask, picture);
    if (!runStage(tiles.Post(), grid, output))
        return false;
    frames.front() = grid;
    return true;
}

} // namespace Dravik::Lumetra
