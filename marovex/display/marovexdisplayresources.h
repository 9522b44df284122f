#pragma once

// Makes the element menus' images available: the playlist editor's
// :left_arrow and :right_arrow, and the element type strip's icons beside
// its document (qrc:/ElementSelection/images/). Idempotent.
void initMarovexDisplayResources();
