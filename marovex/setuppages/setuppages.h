#pragma once

// Registers the server and hardware setup pages ("networking", "polar",
// "buttons", "backlight", "diagnosis") in the menu manager's page table.
void registerSetupPages();
