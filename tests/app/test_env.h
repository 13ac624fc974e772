#pragma once

#include <QTemporaryDir>

class MemorySecretStore;

// Points the preference store and the secret store away from the user's own, for one test case.
// Each call gives a fresh, empty pair.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    MemorySecretStore &secrets() { return *m_secrets; }

private:
    QTemporaryDir m_dir;
    MemorySecretStore *m_secrets;
};
