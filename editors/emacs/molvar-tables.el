;;; molvar-tables.el --- vehicle tables (.xtbl) checked by molvar-lsp through eglot  -*- lexical-binding: t; -*-

;; Load this file (M-x load-file, or (load "/path/to/editors/emacs/molvar-tables.el") in your
;; init file): .xtbl files open in `xtbl-mode', an XML mode, and eglot starts molvar-lsp for them
;; (M-x eglot once, or always with the hook below). Set `molvar-tables-server' when molvar-lsp is
;; not on PATH, and `molvar-tables-settings' for the server's settings.

;;; Code:

(require 'eglot)
(require 'nxml-mode)

(defgroup molvar-tables nil
  "Vehicle tables checked by molvar-lsp."
  :group 'languages)

(defcustom molvar-tables-server "molvar-lsp"
  "The molvar-lsp program: a name found on PATH or a full path."
  :type 'string)

(defcustom molvar-tables-settings '(:debounce 150)
  "Settings passed to molvar-lsp: :debounce, :buildFiles, :pairs, :disabledClasses."
  :type 'plist)

(defcustom molvar-tables-start-automatically t
  "Whether opening a table starts eglot for it."
  :type 'boolean)

;;;###autoload
(define-derived-mode xtbl-mode nxml-mode "xtbl"
  "Major mode for vehicle tables (.xtbl), checked by molvar-lsp."
  (when molvar-tables-start-automatically
    (eglot-ensure)))

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.xtbl\\'" . xtbl-mode))

(add-to-list 'eglot-server-programs
             `(xtbl-mode . (lambda (&rest _)
                             (list molvar-tables-server
                                   :initializationOptions molvar-tables-settings))))

(provide 'molvar-tables)
;;; molvar-tables.el ends here
