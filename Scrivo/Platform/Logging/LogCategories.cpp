/*
 * Defines the logging categories that the header declares, once for the whole program, because
 * each macro makes a function and a second definition would break the link.
 */
#include "LogCategories.h"

// QtInfoMsg is the lowest level on by default: debug messages stay silent until a filter rule
// turns them on.
Q_LOGGING_CATEGORY(lcVisionWork, "com.halvern.scrivo.VisionWork", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTextRecognition, "com.halvern.scrivo.TextRecognition", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTableRecognition, "com.halvern.scrivo.TableRecognition", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDefaults, "com.halvern.scrivo.Defaults", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCapture, "com.halvern.scrivo.Capture", QtInfoMsg)
Q_LOGGING_CATEGORY(lcStore, "com.halvern.scrivo.Store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcHotKeys, "com.halvern.scrivo.HotKeys", QtInfoMsg)
Q_LOGGING_CATEGORY(lcPasteboard, "com.halvern.scrivo.Pasteboard", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "com.halvern.scrivo.App", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSound, "com.halvern.scrivo.Sound", QtInfoMsg)
Q_LOGGING_CATEGORY(lcTranslation, "com.halvern.scrivo.Translation", QtInfoMsg)
Q_LOGGING_CATEGORY(lcUpdates, "com.halvern.scrivo.Updates", QtInfoMsg)
