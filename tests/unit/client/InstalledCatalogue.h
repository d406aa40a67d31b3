#pragma once

#include "Application.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

// Installs one of the client's catalogues, as the client chooses it for a language, for the
// lifetime of the object.
class InstalledCatalogue {
public:
    InstalledCatalogue(QLocale::Language language, const QString& name)
    {
        m_loaded = Application::loadCatalogue(m_translator, QLocale(language), name);
        QCoreApplication::installTranslator(&m_translator);
    }
    ~InstalledCatalogue() { QCoreApplication::removeTranslator(&m_translator); }
    InstalledCatalogue(const InstalledCatalogue&) = delete;
    InstalledCatalogue& operator=(const InstalledCatalogue&) = delete;

    bool isLoaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded = false;
};
