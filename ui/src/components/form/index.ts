export { fieldProps } from './fieldProps';
export { FormField, FormFrame, SubmitButton, type FormFieldProps } from './FormKit';
export { CodeRow } from './CodeRow';
