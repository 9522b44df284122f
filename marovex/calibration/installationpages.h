#pragma once

// Registers the installation pages in the menu manager's page table:
// "depth", "gps", "leeway", "attitude" and "telltales".
void registerInstallationPages();
