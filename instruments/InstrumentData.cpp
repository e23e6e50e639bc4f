/*
 * Builds the 437 by 471 Instrument Data window and names its object.
 */
#include "instruments/InstrumentData.h"

InstrumentData::InstrumentData() : AppWindow(QStringLiteral("Instrument Data"), 437, 471, true)
{
    setObjectName(QStringLiteral("InstrumentData"));
}

void InstrumentData::TransferInstrumentData() {}
