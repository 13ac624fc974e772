#pragma once

// Selects the HUD style and the rules it keeps for the whole application. Once, before any QML.
void installHudStyle();
