#include "records/datamodule.h"

TDM *DM = nullptr;

TDM::TDM(QObject *parent)
    : QObject(parent)
{
}

void TDM::OpenConnection() {}
void TDM::CloseConnection() {}
