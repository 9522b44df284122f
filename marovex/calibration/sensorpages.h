#pragma once

// Registers the sensor, source, context and alarm pages in the menu
// manager's page table: "sensors", "environment", "engine", "extprocessor",
// "waypoints", "context", "alarms" and "boatspeed".
void registerSensorPages();
