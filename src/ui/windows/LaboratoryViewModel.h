#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class LocalizationManager;
class UiServices;

Q_MOC_INCLUDE("UiServices.h")

// The laboratory screen: its texts in the interface language, the confirmation before the data
// reset, and the reset itself, after which the screen asks to be dismissed; when the statistics
// could not be emptied it stays and says so instead. While the reset runs (the statistics may wait
// for another process's lock) the screen says it is working and takes no other action.
class LaboratoryViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(UiServices *services READ services WRITE setServices NOTIFY servicesChanged)
    Q_PROPERTY(bool showConfirmation READ showConfirmation NOTIFY showConfirmationChanged)
    Q_PROPERTY(bool resetting READ resetting NOTIFY resettingChanged)

    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString cleanDataTitle READ cleanDataTitle NOTIFY textsChanged)
    Q_PROPERTY(QString warningTitle READ warningTitle NOTIFY textsChanged)
    Q_PROPERTY(QString confirmationMessage READ confirmationMessage NOTIFY textsChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY textsChanged)
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY textsChanged)
    Q_PROPERTY(QString doneTitle READ doneTitle NOTIFY textsChanged)
    // After a reset whose statistics step failed: what failed, in the interface language, and
    // the error as printed. Both empty otherwise.
    Q_PROPERTY(bool statisticsResetFailed READ statisticsResetFailed NOTIFY failureChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY failureChanged)
    Q_PROPERTY(QString failureDetail READ failureDetail NOTIFY failureChanged)
    // Never translated.
    Q_PROPERTY(QString sectionTitle READ sectionTitle CONSTANT)
    // Translated at launch.
    Q_PROPERTY(QString caption READ caption NOTIFY servicesChanged)

public:
    explicit LaboratoryViewModel(QObject *parent = nullptr);

    UiServices *services() const { return m_services; }
    void setServices(UiServices *services);
    bool showConfirmation() const { return m_showConfirmation; }
    bool resetting() const { return m_resetting; }

    QString title() const;
    QString cleanDataTitle() const;
    QString warningTitle() const;
    QString confirmationMessage() const;
    QString confirmTitle() const;
    QString cancelTitle() const;
    QString doneTitle() const;
    bool statisticsResetFailed() const { return m_statisticsResetFailed; }
    QString failureText() const;
    QString failureDetail() const { return m_failureDetail; }
    QString sectionTitle() const;
    QString caption() const;

    // The clean-data row: asks for confirmation first.
    Q_INVOKABLE void requestCleanData();
    // The alert's destructive button: resets everything, then asks to close the screen, unless
    // the statistics could not be emptied. Nothing while a reset runs.
    Q_INVOKABLE void confirmCleanData();
    // The alert's cancel button: nothing happens.
    Q_INVOKABLE void cancelCleanData();

signals:
    void servicesChanged();
    void showConfirmationChanged();
    void resettingChanged();
    void textsChanged();
    void dismissRequested();
    void failureChanged();

private:
    QString lookup(const QString &key) const;
    void setShowConfirmation(bool show);
    void setFailure(bool failed, const QString &detail);
    void setResetting(bool resetting);

    QPointer<UiServices> m_services;
    QPointer<LocalizationManager> m_localization;
    bool m_showConfirmation = false;
    bool m_resetting = false;
    bool m_statisticsResetFailed = false;
    QString m_failureDetail;
};
