#pragma once

// Plays the short beep that tells the clerk a card was read; returns at once.
void playGoodReadSound();
