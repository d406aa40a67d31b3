#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantList>

// Base of the stand-ins for the application modules in QML tests: every invokable method of a stub
// records its name and arguments, and a test drives the stub by setting its properties and by
// emitting its signals from QML.
class StubModule : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    using QObject::QObject;

    QStringList calls() const { return m_calls; }

    // The arguments of the index-th recorded call.
    Q_INVOKABLE QVariantList argumentsOf(int index) const { return m_arguments.value(index).toList(); }
    Q_INVOKABLE int count(const QString& name) const { return m_calls.count(name); }
    Q_INVOKABLE void clearCalls()
    {
        m_calls.clear();
        m_arguments.clear();
        emit callsChanged();
    }

signals:
    void callsChanged();

protected:
    void record(const QString& name, const QVariantList& arguments = {})
    {
        m_calls.append(name);
        m_arguments.append(QVariant(arguments));
        emit callsChanged();
    }

private:
    QStringList m_calls;
    QVariantList m_arguments;
};
