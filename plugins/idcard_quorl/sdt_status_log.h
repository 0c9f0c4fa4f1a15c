#pragma once

// Logs a status code of the reader in the form "[step]port N: text ", at level 4
// for the two good codes and 2 for failures; codes without a text are not logged.
void logSdtStatus(const char* step, int port, int status);
