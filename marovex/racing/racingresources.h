#pragma once

// Makes the racing page's drawings (":CurrentArrow", ":LineArrowLeft",
// ":LineArrowRight", ":PortMarkOk", ":PortMarkErr", ":StarboardMarkOk",
// ":StarboardMarkErr") available; safe to call any number of times.
void initRacingResources();
