#pragma once

// Registers the sensor, source, context and alarm pages in the menu
// manager's page table: "sensors", "environment", "engine", "extprocessor",
// "waypoints", "context", "alarms", "wind" and "boatspeed", and the heading,
// linear channel and load cell pages with their point tables: "heading",
// "linearchan" and "loadcells".
void registerSensorPages();
