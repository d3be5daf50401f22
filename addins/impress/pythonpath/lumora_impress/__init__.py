"""The LUMORA add-in for LibreOffice Impress."""
