#pragma once

// Makes Servaro's icons (:/icons/ok, :/icons/warning, :/icons/error and
// :/icons/logo) available; a static library's resources need an explicit
// start. The window and the status line call it themselves.
void initServaroResources();
