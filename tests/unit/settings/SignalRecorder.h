#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QStringList>

// Records the names of every signal an object declares (not those of its bases), in the order
// they are emitted, across signals.
class SignalRecorder : public QObject {
    Q_OBJECT

public:
    explicit SignalRecorder(QObject* source)
    {
        const QMetaObject* meta = source->metaObject();
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("record()"));
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal) {
                m_declared.append(QString::fromLatin1(method.name()));
                connect(source, method, this, slot);
            }
        }
    }

    QStringList declared() const { return m_declared; }
    QStringList take()
    {
        QStringList names;
        names.swap(m_names);
        return names;
    }

private slots:
    void record() { m_names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name())); }

private:
    QStringList m_declared;
    QStringList m_names;
};
