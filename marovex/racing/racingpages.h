#pragma once

// Enters the racing page ("racing", the start screen) in Marovex's page table.
void registerRacingPages();
