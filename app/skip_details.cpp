/*
 * Opens a window-modal dialog over the window that lists each skipped responder's message on its
 * own line, with carriage-return line feeds turned into spaces. When the report counted more skips
 * than it lists, a count line is added at the end. open() returns at once, and the dialog deletes
 * itself when it is closed.
 */
#include "app/skip_details.h"
#include "discovery/device_search.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// Exists only to give tr() a translation context.
struct SkipDetails
{
    Q_DECLARE_TR_FUNCTIONS(SkipDetails)
};

} // namespace

void showSkipDetails(QWidget *window, const SearchReport &report)
{
    auto *dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("skipDetails"));
    dialog->setWindowTitle(SkipDetails::tr("Skipped responders"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("skipList"));
    text->setAccessibleName(SkipDetails::tr("Skipped responders"));
    text->setReadOnly(true);
    QStringList lines;
    for (const Skip &skip : report.skips)
        lines << QString(skip.message).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // With skipped at 12 and 10 listed skips, the last line reads "… and 2 more".
    if (report.skipped > report.skips.size())
        lines << SkipDetails::tr("… and %1 more").arg(report.skipped - report.skips.size());
    // Device text as it is: a plain text widget never reads markup.
    text->setPlainText(lines.join(u'\n'));
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(520, 300);
    dialog->open();
}
