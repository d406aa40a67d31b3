#include "StandinEnvironment.h"

StandinProcess* StandinEnvironment::instance = nullptr;

void StandinEnvironment::SetUp()
{
    instance = new StandinProcess();
    QString error;
    ASSERT_TRUE(instance->start(&error)) << error.toStdString();
    instance->exportClientVariables();
}

void StandinEnvironment::TearDown()
{
    delete instance;
    instance = nullptr;
}
