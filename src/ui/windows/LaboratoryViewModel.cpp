/*
 * Backs the laboratory screen. setServices follows the services' localization and tells QML that
 * every text changed; texts are looked up by key, or fall back to the key itself without a
 * localization. requestCleanData shows the confirmation. confirmCleanData hides it and runs a
 * LabManager reset with this object as context, keeping resetting true until the result arrives,
 * then either requests dismissal or records the failure.
 */
#include "LaboratoryViewModel.h"

#include "LabManager.h"
#include "LanguageFollower.h"
#include "UiServices.h"

LaboratoryViewModel::LaboratoryViewModel(QObject *parent) : QObject(parent)
{
    // The failure's text follows the language.
    connect(this, &LaboratoryViewModel::textsChanged, this, &LaboratoryViewModel::failureChanged);
}

void LaboratoryViewModel::setServices(UiServices *services)
{
    if (m_services == services)
        return;
    m_services = services;
    followLanguage(m_localization, services ? services->localization : nullptr, this, &LaboratoryViewModel::textsChanged);
    emit servicesChanged();
    emit textsChanged();
    emit failureChanged();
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
QString LaboratoryViewModel::failureText() const
{
    // Empty unless the last reset's statistics step failed.
    return m_statisticsResetFailed ? lookup(QStringLiteral("clean_data_statistics_failed")) : QString();
}

QString LaboratoryViewModel::sectionTitle() const { return QStringLiteral("Debug Actions"); }

QString LaboratoryViewModel::caption() const
{
    const QString literal = QStringLiteral("Laboratory features are for internal testing only.");
    // The caption goes through launchTexts rather than the localization, so it changes only when
    // the services change.
    return m_services && m_services->launchTexts ? m_services->launchTexts->text(literal) : literal;
}

void LaboratoryViewModel::setShowConfirmation(bool show)
{
    if (m_showConfirmation == show)
        return;
    m_showConfirmation = show;
    emit showConfirmationChanged();
}

void LaboratoryViewModel::setFailure(bool failed, const QString &detail)
{
    // Both fields are compared, so repeating an identical failure emits nothing.
    if (m_statisticsResetFailed == failed && m_failureDetail == detail)
        return;
    m_statisticsResetFailed = failed;
    m_failureDetail = detail;
    emit failureChanged();
}

void LaboratoryViewModel::setResetting(bool resetting)
{
    if (m_resetting == resetting)
        return;
    m_resetting = resetting;
    emit resettingChanged();
}

void LaboratoryViewModel::requestCleanData()
{
    // No confirmation is offered while a reset runs.
    if (!m_resetting)
        setShowConfirmation(true);
}

void LaboratoryViewModel::cancelCleanData() { setShowConfirmation(false); }

void LaboratoryViewModel::confirmCleanData()
{
    setShowConfirmation(false);
    if (m_resetting)
        return;
    // A previous failure is cleared before a new attempt, so any failure shown belongs to the
    // latest reset.
    setFailure(false, {});
    // Without all three services there is nothing to reset, and the screen simply closes.
    if (!(m_services && m_services->settings && m_services->statisticsDatabase && m_services->statistics)) {
        emit dismissRequested();
        return;
    }
    setResetting(true);
    // The temporary LabManager may be destroyed at once, because its callbacks capture only the
    // context and done, never the manager itself.
    LabManager(*m_services->settings, *m_services->statisticsDatabase, *m_services->statistics)
        .resetAllData(this, [this](const LabManager::Result &result) {
            setResetting(false);
            if (!result.statisticsReset) {
                // The screen stays so that the user sees it; the other steps have run all the same.
                setFailure(true, result.statisticsError);
                return;
            }
            emit dismissRequested();
        });
}
