#include "LaboratoryViewModel.h"

#include "LabManager.h"
#include "LanguageFollower.h"
#include "UiServices.h"

LaboratoryViewModel::LaboratoryViewModel(QObject *parent) : QObject(parent) {}

void LaboratoryViewModel::setServices(UiServices *services)
{
    if (m_services == services)
        return;
    m_services = services;
    followLanguage(m_localization, services ? services->localization : nullptr, this, &LaboratoryViewModel::textsChanged);
    emit servicesChanged();
    emit textsChanged();
}

QString LaboratoryViewModel::lookup(const QString &key) const
{
    return m_localization ? m_localization->localizedString(key) : key;
}

QString LaboratoryViewModel::title() const { return lookup(QStringLiteral("laboratory")); }
QString LaboratoryViewModel::cleanDataTitle() const { return lookup(QStringLiteral("clean_data")); }
QString LaboratoryViewModel::warningTitle() const { return lookup(QStringLiteral("warning")); }
QString LaboratoryViewModel::confirmationMessage() const { return lookup(QStringLiteral("clean_data_confirmation")); }
QString LaboratoryViewModel::confirmTitle() const { return lookup(QStringLiteral("confirm")); }
QString LaboratoryViewModel::cancelTitle() const { return lookup(QStringLiteral("cancel")); }
QString LaboratoryViewModel::doneTitle() const { return lookup(QStringLiteral("done")); }
QString LaboratoryViewModel::sectionTitle() const { return QStringLiteral("Debug Actions"); }

QString LaboratoryViewModel::caption() const
{
    const QString literal = QStringLiteral("Laboratory features are for internal testing only.");
    return m_services && m_services->launchTexts ? m_services->launchTexts->text(literal) : literal;
}

void LaboratoryViewModel::setShowConfirmation(bool show)
{
    if (m_showConfirmation == show)
        return;
    m_showConfirmation = show;
    emit showConfirmationChanged();
}

void LaboratoryViewModel::requestCleanData() { setShowConfirmation(true); }

void LaboratoryViewModel::cancelCleanData() { setShowConfirmation(false); }

void LaboratoryViewModel::confirmCleanData()
{
    setShowConfirmation(false);
    if (m_services && m_services->settings && m_services->statisticsDatabase && m_services->statistics && m_services->player) {
        LabManager(*m_services->settings, *m_services->statisticsDatabase, *m_services->statistics, *m_services->player)
            .resetAllData();
    }
    emit dismissRequested();
}
