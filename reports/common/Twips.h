#pragma once

namespace Reports {

// Sizes given in twips (1440 to the inch) as pixels of this system's window
// grid, 15 twips to the pixel, rounded to the nearest pixel.
constexpr int twipsToPixels(int twips)
{
    return (twips + 7) / 15;
}

} // namespace Reports
